#!/bin/sh
# on_pool_display.sh PROGRAM [ARGUMENT...]: runs a test program on the X display that ctest
# gave it from the test command's pool of displays (CTEST_RESOURCE_GROUP_0_DISPLAYS is
# "id:NUMBER,slots:1"), or on DISPLAY as it is when ctest runs without a pool.
#
# With a display from the pool it also runs on one processor, chosen by the display's number
# among those it may use: the program under test binds itself to the first processor it may
# use and keeps it busy, so without this every program of the tests that run side by side
# would share the first processor of the machine while the others idle.
if [ -n "${CTEST_RESOURCE_GROUP_0_DISPLAYS:-}" ]; then
    number="${CTEST_RESOURCE_GROUP_0_DISPLAYS#id:}"
    number="${number%%,*}"
    DISPLAY=":$number"
    export DISPLAY
    # The processors this process may use, as a list of numbers ("0-2,5" gives 0 1 2 5).
    processors=""
    for range in $(taskset -pc $$ | sed 's/.*: //' | tr ',' ' '); do
        processors="$processors $(seq "${range%-*}" "${range#*-}")"
    done
    count=$(echo $processors | wc -w)
    if [ "$count" -gt 1 ]; then
        processor=$(echo $processors | cut -d' ' -f$((number % count + 1)))
        exec taskset -c "$processor" "$@"
    fi
fi
exec "$@"
