# Fails when a translation source lacks a text of the code or keeps one that
# the code no longer has, or when the French file has an untranslated text.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
foreach(lang en fr)
  set(ts ${WORK_DIR}/vlmadd_${lang}.ts)
  configure_file(${SOURCE_DIR}/translations/vlmadd_${lang}.ts ${ts} COPYONLY)
  execute_process(
    COMMAND ${LUPDATE} -locations none -no-obsolete -extensions cpp,h -tr-function-alias QT_TRANSLATE_NOOP3+=VLM_TR
            ${SOURCE_DIR}/common ${SOURCE_DIR}/report ${SOURCE_DIR}/store ${SOURCE_DIR}/printer ${SOURCE_DIR}/add ${SOURCE_DIR}/dump -ts ${ts}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lupdate failed: ${err}")
  endif()
  if(NOT out MATCHES "\\(0 new and [0-9]+ already existing\\)" OR out MATCHES "obsolete")
    message(FATAL_ERROR "translations/vlmadd_${lang}.ts is out of step with the code "
                        "(run scripts/update-translations):\n${out}")
  endif()
  file(READ ${SOURCE_DIR}/translations/vlmadd_${lang}.ts content)
  if(content MATCHES "type=\"unfinished\"")
    message(FATAL_ERROR "translations/vlmadd_${lang}.ts has untranslated texts")
  endif()
endforeach()
