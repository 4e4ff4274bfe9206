cmake_minimum_required(VERSION 3.20)
# The UI floor check on a small source tree: every spelling of an include that runs up a
# floor fails it, and the includes that stay on or below their floor pass.
# Called with -DCHECK=<CheckUiFloors.cmake> -DWORK=<scratch folder>.
file(REMOVE_RECURSE "${WORK}")
set(root "${WORK}/src")
file(WRITE "${root}/ui/main/TMainWindow.h" "#pragma once\n")
file(WRITE "${root}/ui/chat/ChatPane.h" "#pragma once\n")
file(WRITE "${root}/ui/knowledge/KnowledgePane.h" "#pragma once\n")
file(WRITE "${root}/ui/widgets/Label.h" "#pragma once\n")
file(WRITE "${root}/session/Visitor.h" "#pragma once\n")

# Runs the check on one file of `floor` holding `text`; `expect` is PASS or FAIL.
set(failures "")
set(count 0)
function(expect_check expect floor file text)
  math(EXPR n "${count} + 1")
  set(count ${n} PARENT_SCOPE)
  file(WRITE "${root}/${file}" "${text}\n")
  file(WRITE "${WORK}/list-${n}.txt" "${floor}|${file}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DLIST=${WORK}/list-${n}.txt -DROOT=${root}
                          -DSTAMP=${WORK}/stamp-${n} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect STREQUAL "FAIL" AND rc EQUAL 0)
    set(failures "${failures}  passed but runs up a floor: ${file}: ${text}\n" PARENT_SCOPE)
  elseif(expect STREQUAL "PASS" AND NOT rc EQUAL 0)
    set(failures "${failures}  failed but stays on its floor: ${file}: ${text}\n${out}\n" PARENT_SCOPE)
  endif()
  file(REMOVE "${root}/${file}")
endfunction()

# A pane reaching the window, in every spelling the compiler opens.
expect_check(FAIL 1 ui/chat/A.cpp "#include \"ui/main/TMainWindow.h\"")
expect_check(FAIL 1 ui/chat/A.cpp "#include <ui/main/TMainWindow.h>")
expect_check(FAIL 1 ui/chat/A.cpp "#include \"../main/TMainWindow.h\"")
expect_check(FAIL 1 ui/chat/A.cpp "  #  include<ui/main/TMainWindow.h>")
expect_check(FAIL 1 ui/chat/A.cpp "#include \"../../ui/main/TMainWindow.h\"")
expect_check(FAIL 1 ui/chat/A.cpp "#include \"ui/chat/../main/TMainWindow.h\"")
expect_check(FAIL 1 ui/chat/sub/A.cpp "#include \"../../main/TMainWindow.h\"")
# A header of the window that does not exist yet is still the window's.
expect_check(FAIL 1 ui/chat/A.cpp "#include \"../main/NotYet.h\"")
# The base floor reaching a pane or the window.
expect_check(FAIL 0 ui/widgets/A.cpp "#include \"../chat/ChatPane.h\"")
expect_check(FAIL 0 ui/widgets/A.cpp "#include <ui/knowledge/KnowledgePane.h>")
expect_check(FAIL 0 ui/widgets/A.cpp "#include \"../main/TMainWindow.h\"")
# What stays on or below its floor.
expect_check(PASS 1 ui/chat/A.cpp "#include \"ui/widgets/Label.h\"")
expect_check(PASS 1 ui/chat/A.cpp "#include \"../knowledge/KnowledgePane.h\"")
expect_check(PASS 1 ui/chat/A.cpp "#include <ui/widgets/Label.h>")
expect_check(PASS 1 ui/chat/A.cpp "#include \"ChatPane.h\"")
expect_check(PASS 1 ui/chat/A.cpp "#include \"session/Visitor.h\"")
expect_check(PASS 1 ui/chat/A.cpp "#include <QWidget>")
expect_check(PASS 0 ui/widgets/A.cpp "#include \"Label.h\"")
expect_check(PASS 0 ui/widgets/A.cpp "// #include \"ui/main/TMainWindow.h\"")

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "UI floor check:\n${failures}")
endif()
message(STATUS "UI floor check: ${count} spellings as expected")
