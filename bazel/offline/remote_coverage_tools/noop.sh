#!/bin/sh
# Stands in for a coverage tool offline; does nothing.
exit 0
