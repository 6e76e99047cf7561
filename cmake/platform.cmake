# tarvelo_platform_sources(TARGET NAME... [UNIX NAME...] [WINDOWS NAME...]) adds to TARGET the
# file NAME.cpp of the module's platform folder (unix/ or windows/, as TARVELO_PLATFORM says) for
# each NAME: those before UNIX or WINDOWS on both platforms, those after on that one only. Every
# module and its tests pick their platform's code this one way.
function(tarvelo_platform_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 only "" "" "UNIX;WINDOWS")
  string(TOUPPER "${TARVELO_PLATFORM}" platform)
  set(names ${only_UNPARSED_ARGUMENTS} ${only_${platform}})
  list(TRANSFORM names PREPEND "${TARVELO_PLATFORM}/")
  list(TRANSFORM names APPEND ".cpp")
  target_sources(${target} PRIVATE ${names})
endfunction()
