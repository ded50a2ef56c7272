#!/bin/sh
# on_pool_display.sh PROGRAM [ARGUMENT...]: runs a test program on the X display that ctest
# gave it from the test command's pool of displays (CTEST_RESOURCE_GROUP_0_DISPLAYS is
# "id:NUMBER,slots:1"), or on DISPLAY as it is when ctest runs without a pool.
if [ -n "${CTEST_RESOURCE_GROUP_0_DISPLAYS:-}" ]; then
    number="${CTEST_RESOURCE_GROUP_0_DISPLAYS#id:}"
    DISPLAY=":${number%%,*}"
    export DISPLAY
fi
exec "$@"
