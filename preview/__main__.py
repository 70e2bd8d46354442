"""python3 -m vctool.preview: the same as the command vctool-preview."""
import sys

try:
    from .program import main
except KeyboardInterrupt:  # Ctrl+C while the modules load ends quietly
    sys.exit(130)

sys.exit(main())
