target_link_libraries(test_${name} PRIVATE tav_platform tav_resources)
