#!/bin/sh
# Writes the capture screen's sounds into resources/sounds/ (run by hand; the files are committed):
#   spoken words  firstPicture .. fifthPicture, backgroundPicture, operationFinished, one..five
#                 (MP3)
#   tick          a 25 ms click for the settings controls                                  (AIFF)
#   detection     a 150 ms soft tone, played as a system sound to detect the silent switch (AIFF)
# Needs espeak-ng, sox and libsox-fmt-mp3. The same tools give the same files on every run:
# speech and tones are computed, sox runs without dither and with its repeatable random seed (-R
# -D), and the MP3 encoder runs at a fixed bit rate.
set -eu
out="${1:-$(dirname "$0")/../resources/sounds}"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

say() {  # name text
    espeak-ng -v en-us -s 150 -p 45 -a 160 -w "$tmp/$1.wav" "$2"
    # Mono 22.05 kHz, trimmed of leading silence, normalised, 64 kbit/s constant rate.
    sox -R -D "$tmp/$1.wav" -r 22050 -c 1 "$tmp/$1-clean.wav" silence 1 0.01 0.5% norm -1
    sox -R -D "$tmp/$1-clean.wav" -C 64 -t mp3 "$out/$1.mp3"
}

say firstPicture "First picture"
say secondPicture "Second picture"
say thirdPicture "Third picture"
say fourthPicture "Fourth picture"
say fifthPicture "Fifth picture"
say backgroundPicture "Background picture"
say operationFinished "Finished"
say one "One"
say two "Two"
say three "Three"
say four "Four"
say five "Five"

# A click: a 2 kHz tone decaying quickly.
sox -R -D -n -r 22050 -c 1 -b 16 "$out/tick.aiff" synth 0.025 sine 2000 fade q 0.001 0.025 0.02 vol 0.6
# The detection sound: short and quiet enough not to bother, long enough that a played one takes
# clearly more than the 80 ms a silenced one does.
sox -R -D -n -r 22050 -c 1 -b 16 "$out/detection.aiff" synth 0.15 sine 880 fade h 0.01 0.15 0.05 vol 0.2
echo "$out"
