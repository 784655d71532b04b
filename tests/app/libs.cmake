target_link_libraries(test_${name} PRIVATE tav_app tav_resources)
