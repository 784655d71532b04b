add_dependencies(test_${name} test_movies)
target_compile_definitions(test_${name} PRIVATE TEST_MOVIE="${TEST_MOVIE}")
