# Writes the account SDK's demo settings into OUT: the template with the build's demo public key
# (SECRET, a file) and an analytics key made from it (the stand-in records it and sends
# nothing), and a copy of the stand-in server's CA certificate.
#   cmake -DTEMPLATE=... -DSECRET=... -DCA=... -DOUT=... -P MakeSettings.cmake
foreach(var TEMPLATE SECRET CA OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "MakeSettings: ${var} is not set")
  endif()
endforeach()
file(READ "${SECRET}" SECRET)
string(STRIP "${SECRET}" SECRET)
string(MD5 ANALYTICS_KEY "${SECRET}")
file(MAKE_DIRECTORY "${OUT}")
configure_file("${TEMPLATE}" "${OUT}/settings.json" @ONLY)
file(COPY_FILE "${CA}" "${OUT}/ca.crt")
