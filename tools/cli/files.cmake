# The file commands of acsrc-cli (show, export) as a library that the tool
# and its tests share. Included by the tool's CMakeLists.txt (and by the
# tests when the tool is not part of the build).
find_package(nlohmann_json 3 REQUIRED)

add_library(acsrc-cli-files STATIC ${CMAKE_CURRENT_LIST_DIR}/FileCommands.cpp)
target_include_directories(acsrc-cli-files PUBLIC ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(acsrc-cli-files PUBLIC acsrc-core PRIVATE acsrc-options nlohmann_json::nlohmann_json)
