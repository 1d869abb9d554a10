# Makes game.vek and tile.lst afresh: lorepad creates each one only when it is missing, so both
# go first; then the answers are typed into it through its standard input.
file(REMOVE ${GAME_DIR}/game.vek ${GAME_DIR}/tile.lst)
execute_process(
  COMMAND ${LOREPAD}
  WORKING_DIRECTORY ${GAME_DIR}
  INPUT_FILE ${ANSWERS}
  OUTPUT_FILE ${LOG}
  ERROR_FILE ${LOG}.errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${GAME_DIR}/game.vek OR NOT EXISTS ${GAME_DIR}/tile.lst)
  file(READ ${LOG} shown)
  file(REMOVE ${GAME_DIR}/game.vek ${GAME_DIR}/tile.lst)
  message(FATAL_ERROR "lorepad ended with ${status} on the demo's answers:\n${shown}")
endif()
