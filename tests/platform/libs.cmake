target_link_libraries(test_${name} PRIVATE tav_platform tav_resources)
add_dependencies(test_${name} test_movies)
target_compile_definitions(test_${name} PRIVATE TEST_MOVIE="${TEST_MOVIE}")
target_compile_definitions(test_${name} PRIVATE MOVIE_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/platform/data")
