#!/bin/sh
# makensis making a 64-bit installer: the target is set before the script's first line.
exec makensis "-XTarget amd64-unicode" "$@"
