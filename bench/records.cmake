# The test-record store: 10,000 records of 12 tests written and listed, on
# SQLite and on a PostgreSQL server the benchmark starts (as the tests do).
find_package(PkgConfig REQUIRED)
pkg_check_modules(ACSRC_BENCH_LIBPQ REQUIRED IMPORTED_TARGET libpq)
acsrc_add_bench(records_bench SOURCES records_bench.cpp ${PROJECT_SOURCE_DIR}/test/records/PostgresServer.cpp
                LIBS acsrc-core PkgConfig::ACSRC_BENCH_LIBPQ)
target_include_directories(records_bench PRIVATE ${PROJECT_SOURCE_DIR}/test/records)
