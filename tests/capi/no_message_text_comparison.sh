#!/bin/sh
# The C library never reads the words of a message to choose a status: its
# sources (the directory given, capi/) neither look at a message's source
# text nor compare C strings at all. Its statuses come from the outcome the
# store notes (store/store_outcome.h).
set -u
dir=$1
status=0
for source in "$dir"/*.cpp "$dir"/*.h; do
    [ -f "$source" ] || continue
    # A message's text, or a marker's, read through .source; or a C string
    # comparison of any kind.
    if grep -nE '\.source\b|\b(strcmp|strncmp|strcasecmp|strncasecmp|strstr|memcmp)\b|\bsame_text\b' "$source"; then
        echo "$source: reads or compares a message text" >&2
        status=1
    fi
done
exit $status
