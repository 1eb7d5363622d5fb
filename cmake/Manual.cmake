# The user manual (docs/manual/*.md) converted to HTML with cmark when the
# program is built, and compiled into the program's resources under :/help
# for the help window. cmark is the CommonMark reference converter: small,
# exact, and it leaves the pages plain HTML that QTextBrowser shows well.
find_program(ACSRC_CMARK cmark REQUIRED)
file(GLOB ACSRC_MANUAL_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/manual/*.md)
set(ACSRC_MANUAL_HTML "")
foreach(page IN LISTS ACSRC_MANUAL_PAGES)
  get_filename_component(name ${page} NAME_WE)
  set(html ${PROJECT_BINARY_DIR}/help/${name}.html)
  add_custom_command(
    OUTPUT ${html}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/help
    COMMAND sh -c "\"$0\" \"$1\" > \"$2\"" ${ACSRC_CMARK} ${page} ${html}
    DEPENDS ${page}
    COMMENT "Converting the manual's ${name}.md to HTML"
    VERBATIM)
  list(APPEND ACSRC_MANUAL_HTML ${html})
endforeach()
qt_add_resources(acsrc-gui acsrc-help PREFIX /help BASE ${PROJECT_BINARY_DIR}/help FILES ${ACSRC_MANUAL_HTML})
# The manual's pictures (scripts/manual-screenshots retakes them).
file(GLOB ACSRC_MANUAL_IMAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/manual/images/*.png)
qt_add_resources(acsrc-gui acsrc-help-images PREFIX /help BASE ${PROJECT_SOURCE_DIR}/docs/manual FILES ${ACSRC_MANUAL_IMAGES})
