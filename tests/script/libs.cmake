target_link_libraries(test_${name} PRIVATE tav_script_lib tav_render)
