#!/usr/bin/env bash
# Every include of src/ runs down the room order that doc/ARCHITECTURE.md gives.
#   include_order_check.sh BUILD_DIR SOURCE_DIR
set -u
exec /usr/bin/python3 "$2/tools/include_order.py" "$2"
