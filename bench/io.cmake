acsrc_add_bench(io_bench SOURCES io_bench.cpp LIBS acsrc-core)
target_include_directories(io_bench PRIVATE ${PROJECT_SOURCE_DIR}/test/support)
target_compile_definitions(io_bench PRIVATE
  ACSRC_EMU_PATH="$<TARGET_FILE:acsrc-emu>"
  ACSRC_FAKE_GPIB_NI488="$<TARGET_FILE:acsrc-fake-gpib-ni488>")
add_dependencies(io_bench acsrc-emu acsrc-fake-gpib-ni488)

# The LAN raw socket beside a bare socket client and PyVISA with pyvisa-py.
acsrc_add_bench(lan_bench SOURCES lan_bench.cpp LIBS acsrc-core)
target_include_directories(lan_bench PRIVATE ${PROJECT_SOURCE_DIR}/test/support)
target_compile_definitions(lan_bench PRIVATE ACSRC_EMU_PATH="$<TARGET_FILE:acsrc-emu>")
add_dependencies(lan_bench acsrc-emu)
