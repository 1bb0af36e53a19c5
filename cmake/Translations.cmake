# The interface's translation sources, made and checked with lupdate alone so
# that the build, the update and the check read the code the same way.
#
#   cmake -DMODE=update -DLUPDATE=<lupdate> -DAPP_DIR=<app> -P Translations.cmake
#     brings app/translations/*.ts up to date with the texts in the code
#     (new texts come in unfinished, texts gone from the code are dropped);
#   cmake -DMODE=check -DLUPDATE=<lupdate> -DAPP_DIR=<app> -DSCRATCH=<dir> -P Translations.cmake
#     does the same to copies in SCRATCH and fails when a copy differs from
#     its committed source: a text in the code that no .ts file holds yet.
#
# Locations are left out, so moving code around never changes a .ts file.
# The English file holds the plural forms only: every other English text is
# its own source.
cmake_minimum_required(VERSION 3.25)

foreach(var MODE LUPDATE APP_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Translations.cmake: ${var} is not set")
  endif()
endforeach()

set(ts_dir ${APP_DIR}/translations)
set(languages de fr en)
set(code_dirs ${APP_DIR}/BrumletKit ${APP_DIR}/BrumletBar)

if(MODE STREQUAL "check")
  if(NOT DEFINED SCRATCH)
    message(FATAL_ERROR "Translations.cmake: SCRATCH is not set")
  endif()
  file(REMOVE_RECURSE ${SCRATCH})
  file(MAKE_DIRECTORY ${SCRATCH})
  set(out_dir ${SCRATCH})
  foreach(lang IN LISTS languages)
    file(COPY ${ts_dir}/brumlet_${lang}.ts DESTINATION ${SCRATCH})
  endforeach()
elseif(MODE STREQUAL "update")
  set(out_dir ${ts_dir})
else()
  message(FATAL_ERROR "Translations.cmake: MODE is update or check, not \"${MODE}\"")
endif()

foreach(lang IN LISTS languages)
  # The include path lets lupdate see the classes the .cpp files define, so a
  # context is the class's full name, as tr() looks it up.
  set(options -silent -locations none -no-obsolete -recursive -I ${APP_DIR} -target-language ${lang})
  if(lang STREQUAL "en")
    list(APPEND options -pluralonly)
  endif()
  execute_process(COMMAND ${LUPDATE} ${options} ${code_dirs} -ts ${out_dir}/brumlet_${lang}.ts
                  RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "lupdate failed for ${lang}: ${errors}")
  endif()
endforeach()

if(MODE STREQUAL "check")
  set(stale "")
  foreach(lang IN LISTS languages)
    file(READ ${ts_dir}/brumlet_${lang}.ts committed)
    file(READ ${SCRATCH}/brumlet_${lang}.ts updated)
    if(NOT committed STREQUAL updated)
      list(APPEND stale brumlet_${lang}.ts)
      execute_process(COMMAND diff -u ${ts_dir}/brumlet_${lang}.ts ${SCRATCH}/brumlet_${lang}.ts)
    endif()
  endforeach()
  if(stale)
    list(JOIN stale ", " names)
    message(FATAL_ERROR "The texts in the code and ${names} differ (diff above). Bring them up to date with "
                        "`cmake --build build --target update_translations`, then translate the unfinished entries.")
  endif()
  message(STATUS "The translation sources hold every text of the code.")
endif()
