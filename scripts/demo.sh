#!/usr/bin/env bash
# The main job on a private server. Not there yet: the synchronisation run comes next.
echo "demo: the synchronisation run and its console are not built yet" >&2
exit 1
