# Fails unless PROGRAM refers to cxListDevices weakly, so that it still starts with another build
# of the five link functions that lacks it.
execute_process(COMMAND nm -D ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PROGRAM}")
endif()
if(NOT symbols MATCHES "\n *w cxListDevices\n")
  message(FATAL_ERROR "${PROGRAM} does not refer to cxListDevices weakly")
endif()
