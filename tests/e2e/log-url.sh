#!/bin/sh
# Stands in for the web browser under Wine: notes each address it is asked to open in a file that
# the Windows side of the tests sees as C:\opened-urls.log.
echo "$1" >> "${WINEPREFIX:-$HOME/.wine}/drive_c/opened-urls.log"
