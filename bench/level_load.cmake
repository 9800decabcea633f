# The rules over the recording host of their tests, on a board the data
# builder's board generator makes.
target_link_libraries(bench_${name} PRIVATE rules tools)
