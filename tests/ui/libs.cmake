target_link_libraries(test_${name} PRIVATE tav_ui)
# The sample game's readable sources, for the tests that run its scripts.
target_compile_definitions(test_${name} PRIVATE SAMPLE_GAME_SOURCE="${PROJECT_SOURCE_DIR}/game")
