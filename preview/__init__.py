"""vctool-preview: the prompts of a recording at 2, 3 and 4 bits per sample
and one page that plays and shows each of them beside the 7200 Hz
reference. The command is the console script vctool-preview, or
``python3 -m vctool.preview``; main is in vctool.preview.program."""
