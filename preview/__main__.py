"""python3 -m vctool.preview: the same as the command vctool-preview."""
import sys

from .program import main

sys.exit(main())
