# The pictures of the default emoticon set, made at build time from the colour emoji font
# of the Debian package fonts-noto-color-emoji (installed by scripts/install-deps.sh) into
# VELQUIN_EMOTICON_DIR. The program folder gets them as face/tarvo, the simulated server
# serves the same files under "/chatClient/emotion/images/". Without the font or the
# Python font tools the build goes on without pictures (the console then fetches them
# from its server, which has none either).
set(VELQUIN_EMOTICON_DIR ${CMAKE_BINARY_DIR}/emoticons)
set(VELQUIN_EMOTICON_XML ${PROJECT_SOURCE_DIR}/data/face/emotion.xml)
set(velquin_emoji_font /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf)
find_program(VELQUIN_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(velquin_emoticon_stamp ${VELQUIN_EMOTICON_DIR}/.made)
if(VELQUIN_SYSTEM_PYTHON AND EXISTS ${velquin_emoji_font})
  add_custom_command(OUTPUT ${velquin_emoticon_stamp}
    COMMAND ${VELQUIN_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/make-emoticons.py
            ${VELQUIN_EMOTICON_XML} ${VELQUIN_EMOTICON_DIR} ${velquin_emoji_font}
    COMMAND ${CMAKE_COMMAND} -E touch ${velquin_emoticon_stamp}
    DEPENDS ${VELQUIN_EMOTICON_XML} ${PROJECT_SOURCE_DIR}/scripts/make-emoticons.py
    COMMENT "Emoticon pictures from the Noto Color Emoji font"
    VERBATIM)
else()
  message(WARNING "No emoticon pictures: install fonts-noto-color-emoji and python3-fonttools")
  file(MAKE_DIRECTORY ${VELQUIN_EMOTICON_DIR})
  file(TOUCH ${velquin_emoticon_stamp})
endif()
add_custom_target(velquin_emoticons ALL DEPENDS ${velquin_emoticon_stamp})
