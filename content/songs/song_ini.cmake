# cmake -DSONG=<name>.song -DOUT=<folder>/song.ini -P song_ini.cmake
#
# A story song's details for the game, in the song.ini form imported songs
# have: its title, its style and where its preview starts (the first chorus,
# or the first verse when it has none, after the silent beat the music starts
# with). The length is left out: the game reads it from song.ogg.
cmake_minimum_required(VERSION 3.16)
file(STRINGS "${SONG}" lines)
set(title "")
set(style "")
set(tempo 0)
set(form "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(title|style|tempo|form)[ \t]*=[ \t]*(.*[^ \t])[ \t]*$")
    set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()
if(title STREQUAL "" OR style STREQUAL "" OR NOT tempo GREATER 0)
  message(FATAL_ERROR "${SONG}: title, style and tempo are needed for song.ini")
endif()

# Bars before the first chorus (else the first verse, else the start).
string(REPLACE " " ";" sections "${form}")
set(bars 0)
set(chorus_at -1)
set(verse_at -1)
foreach(s IN LISTS sections)
  if(s MATCHES "^([a-z]+):([0-9]+)$")
    if(CMAKE_MATCH_1 STREQUAL "chorus" AND chorus_at LESS 0)
      set(chorus_at ${bars})
    elseif(CMAKE_MATCH_1 STREQUAL "verse" AND verse_at LESS 0)
      set(verse_at ${bars})
    endif()
    math(EXPR bars "${bars} + ${CMAKE_MATCH_2}")
  endif()
endforeach()
set(at 0)
if(chorus_at GREATER_EQUAL 0)
  set(at ${chorus_at})
elseif(verse_at GREATER_EQUAL 0)
  set(at ${verse_at})
endif()
# Four beats a bar, one beat of silence first.
math(EXPR preview "(${at} * 4 + 1) * 60000 / ${tempo}")

set(text "[song]\nname = ${title}\nartist = Riff Islands\ngenre = ${style}\npreview_start_time = ${preview}\n")
# Written only when it changes, like the other song tools.
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
