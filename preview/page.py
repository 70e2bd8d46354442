"""index.html of a preview: one page with no outside references. The
pictures and sounds are files beside it; its only script marks each player
with the duration the browser found."""
import html
import math

STYLE = """
body { font-family: system-ui, sans-serif; margin: 2em auto; max-width: 1000px; padding: 0 1em;
       color: #222; background: #fff; }
h1 { font-size: 1.5em; margin-bottom: 0.2em; }
h2 { font-size: 1.15em; margin-top: 1.8em; }
p.lead { color: #555; margin-top: 0; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: 0.35em 0.6em; vertical-align: middle; }
table.facts th { width: 11em; font-weight: normal; color: #555; }
table.versions thead th { border-bottom: 2px solid #888; font-size: 0.9em; }
table.versions td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
table.versions tr.version td { border-top: 1px solid #ccc; padding-top: 0.7em; }
table.versions tr.picture td { padding: 0.2em 0 0.8em 0; }
table.versions img, figure img { display: block; max-width: 100%; height: auto; }
td.listen, td.file a { white-space: nowrap; }
audio { width: 14em; vertical-align: middle; }
span.duration { color: #555; font-size: 0.85em; margin-left: 0.4em; }
code { font-size: 0.9em; }
footer { margin-top: 2.5em; color: #666; font-size: 0.85em; }
"""

# Marks every player with the duration its metadata gives, once known, for
# people (the text beside it) and for tests (data-duration).
SCRIPT = """
for (const player of document.querySelectorAll('audio')) {
  const label = player.parentElement.querySelector('span.duration');
  const mark = () => {
    player.dataset.duration = player.duration.toFixed(3);
    label.textContent = player.duration.toFixed(2) + ' s';
  };
  const fail = () => { player.dataset.error = 'cannot load'; label.textContent = 'cannot load'; };
  player.addEventListener('loadedmetadata', mark);
  player.addEventListener('error', fail);
  if (player.readyState >= 1) mark();
}
"""


def decibels(value):
    if value is None:
        return "&ndash;"
    if math.isinf(value):
        return "&infin;"
    return "%.2f&nbsp;dB" % value


def size(n):
    return "{:,}&nbsp;bytes".format(n) if n < 10240 else "{:,}&nbsp;bytes ({:.1f}&nbsp;KiB)".format(n, n / 1024)


def duration(ms):
    return "%.3f s" % (ms / 1000.0) if ms is not None else "unknown"


def figure_attr(value):
    """A figure in full for data attributes ("" when there is none)."""
    return "" if value is None else repr(float(value))


def version_rows(rows):
    out = []
    for r in rows:
        e = {k: html.escape(str(v)) for k, v in r.items()}
        out.append(
            '<tr class="version" id="row-{key}" data-version="{key}" data-file="{file}" data-size="{size}"'
            ' data-bytes-per-second="{bps}" data-snr="{snr}" data-segmental-snr="{seg}">\n'
            '  <td><strong>{label}</strong><br><small>{detail}</small></td>\n'
            '  <td class="n">{bps:,}</td>\n'
            '  <td class="file"><a href="{file}">{file}</a><br><small>{size_text}</small></td>\n'
            '  <td class="n snr">{snr_text}</td>\n'
            '  <td class="n segmental-snr">{seg_text}</td>\n'
            '  <td class="listen"><audio controls preload="metadata" src="{wav}" data-frames="{frames}"'
            ' data-rate="{rate}"></audio><span class="duration"></span></td>\n'
            '</tr>\n'
            '<tr class="picture"><td colspan="6"><img src="{spectrogram}" width="960" height="210"'
            ' alt="spectrogram of {label}"></td></tr>\n'.format(
                key=e["key"], file=e["file"], size=r["size"], bps=r["bytes_per_second"], label=e["label"],
                detail=e["detail"], size_text=size(r["size"]), snr=figure_attr(r["snr"]),
                seg=figure_attr(r["segmental_snr"]), snr_text=decibels(r["snr"]),
                seg_text=decibels(r["segmental_snr"]), wav=e["wav"], frames=r["frames"], rate=r["rate"],
                spectrogram=e["spectrogram"]))
    return "".join(out)


def facts_rows(facts):
    return "".join("<tr><th>%s</th><td>%s</td></tr>\n" % (html.escape(k), html.escape(v)) for k, v in facts)


def write(path, title, facts, rows, spectrograms, waveform, notes, footer):
    """facts: (label, text) pairs; rows: one dict per version; spectrograms:
    text that says what stretch they show; waveform: (file, caption); notes:
    paragraphs of HTML; footer: text."""
    page = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="generator" content="vctool-preview">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>{style}</style>
</head>
<body>
<h1>{title}</h1>
<p class="lead">Every bit depth of the codec on this recording: listen, look, and choose.</p>

<h2>Source</h2>
<table class="facts">
{facts}</table>

<h2>Versions</h2>
<p class="spectrograms">{spectrograms}</p>
<table class="versions">
<thead><tr><th>Version</th><th class="n">Bytes per second</th><th>File</th><th class="n">SNR</th>
<th class="n">Segmental SNR</th><th>Listen (22050 Hz)</th></tr></thead>
<tbody>
{rows}</tbody>
</table>
{notes}
<h2>Waveforms</h2>
<figure>
<img src="{waveform}" width="960" height="320" alt="waveforms of every version over each other">
<figcaption>{caption}</figcaption>
</figure>

<footer>{footer}</footer>
<script>{script}</script>
</body>
</html>
""".format(title=html.escape(title), style=STYLE, facts=facts_rows(facts), rows=version_rows(rows),
           spectrograms=html.escape(spectrograms),
           notes="".join("<p>%s</p>\n" % n for n in notes), waveform=html.escape(waveform[0]),
           caption=html.escape(waveform[1]), footer=html.escape(footer), script=SCRIPT)
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)
