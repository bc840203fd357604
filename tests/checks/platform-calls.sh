#!/bin/sh
# Fails when code under <root>/src outside src/platform calls one of the framework's ways of
# starting programs or opening links and folders. On Linux those run a shell or fork the host;
# src/platform/Launcher is the one safe door.
set -u
root=${1:?usage: platform-calls.sh <source root>}

found=$(grep -rnE 'launchInDefaultBrowser|revealToUser|startAsProcess|openDocument|ChildProcess' \
            "$root/src" --include='*.h' --include='*.cpp' --include='*.mm' \
        | grep -v "^$root/src/platform/")

if [ -n "$found" ]; then
    echo "Start programs and open links only through src/platform/Launcher:"
    echo "$found"
    exit 1
fi
