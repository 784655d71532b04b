target_link_libraries(${name} PRIVATE tav_platform)
