target_compile_definitions(${name} PRIVATE TAV_PICTURES_DIR="${PROJECT_SOURCE_DIR}/game/pictures")
