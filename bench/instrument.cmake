acsrc_add_bench(instrument_bench SOURCES instrument_bench.cpp LIBS acsrc-core)
