# The chart against its peers: Qt Charts and QCustomPlot (Debian's Qt 6
# build), in one binary on the same data. The binary has its own main, which
# creates the QApplication the widgets need. A peer that is not installed is
# left out of the benchmark, never a reason for the build to stop.
if(ACSRC_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport) # QCustomPlot's package names PrintSupport
  find_package(Qt6 QUIET COMPONENTS Charts)
  find_package(QCustomPlotQt6 QUIET)
  add_executable(chart_bench chart_bench.cpp QtBenchmarkMain.cpp)
  target_link_libraries(chart_bench PRIVATE acsrc-options acsrc-gui benchmark::benchmark)
  if(TARGET Qt6::Charts)
    target_link_libraries(chart_bench PRIVATE Qt6::Charts)
    target_compile_definitions(chart_bench PRIVATE ACSRC_BENCH_QTCHARTS)
  else()
    message(STATUS "chart_bench: Qt Charts not found, its peer benchmark is skipped")
  endif()
  if(TARGET QCustomPlotQt6::QCustomPlotQt6)
    target_link_libraries(chart_bench PRIVATE QCustomPlotQt6::QCustomPlotQt6)
    target_compile_definitions(chart_bench PRIVATE ACSRC_BENCH_QCUSTOMPLOT)
  else()
    message(STATUS "chart_bench: QCustomPlot not found, its peer benchmark is skipped")
  endif()
endif()
