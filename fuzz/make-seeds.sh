#!/usr/bin/env bash
# Writes the seed corpora in fuzz/corpus/ from the sensor's reference frames. The files are
# committed; run this again only when an input layout changes.
set -euo pipefail
cd "$(dirname "$0")/corpus"
rm -rf reply fields conversions cli_reply cli_options sim_frames bus_framer
mkdir -p reply fields conversions cli_reply cli_options sim_frames bus_framer

# reply: mode selector (0 none, 1 read, 2 write, 3 change address, 4 read address), start
# text length, start text, then notifications: length, event (0 = received data), bytes.
seed() { printf -- "$2" >"$1"; }
seed reply/read-five '\x01\x01\x30\x0f\x00\x01\x03\x0a\x09\xc4\x17\x70\x00\x0a\xff\xf6\x25\x80\xf4\x66'
seed reply/read-start2 '\x01\x01\x32\x0b\x00\x01\x03\x06\x09\xc4\x17\x70\x00\x0a\x00\x00'
seed reply/read-cut '\x01\x01\x30\x08\x00\x01\x03\x0a\x09\xc4\x17\x70\x00'
seed reply/read-in-two '\x01\x00\x05\x00\x01\x03\x0a\x09\xc4\x0a\x00\x17\x70\x00\x0a\xff\xf6\x25\x80\xf4\x66'
seed reply/read-not-data '\x01\x01\x30\x03\xcb\x01\x03\x0a'
seed reply/exception '\x01\x01\x30\x05\x00\x01\x83\x02\xc0\xf1'
seed reply/write-echo '\x02\x00\x08\x00\x01\x06\x0a\x00\x00\x64\x8b\xf9'
seed reply/change-echo '\x03\x00\x08\x00\x01\x06\x0b\x00\x00\x02\x0a\x2f'
seed reply/read-address '\x04\x00\x07\x00\x07\x03\x02\x00\x07\x00\x00'
seed reply/top-count '\xfa\x00\x01\x00\x00'

# fields: an operation line (0 read, 1 tick, 2 start polling, 4..9 write row 0..5, 10 read
# address, 11 change address, 12 port, 13 baud, 14 open, 15 close, 16 startup; the second
# byte picks the port entry) and the fields: station, function, start, count, txtValue(0..7),
# txtSetID(0..1), interval.
fields() { printf '%s\n' "$@" >"fields/$name"; }
startup=$'\x10\x01'
name=read-five fields "$startup" 1 3 0 5 0 0 0 0 0 0 0 0 1 1 1000 $'\x00' 1 3 0 5
name=read-eight fields $'\x00' 1 3 0 8
name=read-rounded fields $'\x00' 300 3.5 256 8.9
name=read-function-ties fields $'\x00' 0 -.5 0 1 $'\x00' 1 255.5 0 1
name=poll fields $'\x02' 1 3 0 5 0 0 0 0 0 0 0 0 1 1 50 $'\x01' "" 3 0 ""
name=write-offset fields $'\x04' 1 3 0 5 0 0 1 -2 9600 0 0 0 1 1 1000 $'\x05' $'\x06'
name=write-tiny fields $'\x04' 1 3 0 5 0 0 -0.005 -0.006 9600 -0.3 65535.4 -65536.5
name=write-hidden fields $'\x07' 1 3 0 5 0 0 0 0 0 65535.4 0 0 $'\x08' 1 $'\x09' 1
name=address fields $'\x0a' 1 $'\x0b' 1 3 0 5 0 0 0 0 0 0 0 0 1 2 $'\x0b' 1 3 0 5 0 0 0 0 0 0 0 0 256 251
name=ports fields $'\x0c\x03' 1 $'\x0d' 1 3 0 5 0 0 0 0 0 0 0 0 1 1 19200 $'\x0e' $'\x0f' $'\x00' 1 3 0 5

# conversions: texts of every numeric form and some that are not.
for t in 1 -2.5 2.7 " +3.5 " .5 5. 1e3 -1E-3 0.125 0.375 60000.6 49.9 1e400 1e-400 "" abc \
    0x10 "1,5" 65535.5 -0.005; do
    printf '%s' "$t" >"conversions/$(printf '%s' "$t" | od -An -tx1 | tr -d ' \n' | cut -c1-24)x"
done

# cli_reply: request kind (0 read, 1 write, 2 station 250), five field bytes, the reply.
seed cli_reply/read-five '\x00\x01\x00\x04\x00\x00\x01\x03\x0a\x09\xc4\x17\x70\x00\x0a\xff\xf6\x25\x80\xf4\x66'
seed cli_reply/write-echo '\x01\x01\x0a\x00\x00\x64\x01\x06\x0a\x00\x00\x64\x8b\xf9'
seed cli_reply/exception '\x00\x01\x00\x04\x00\x00\x01\x83\x02\xc0\xf1'
seed cli_reply/address-read '\x02\x00\x00\x00\x00\x00\x07\x03\x02\x00\x07\x00\x00'

# cli_options: the arguments, each ended by a NUL byte.
seed cli_options/read '-p\0/dev/ttyUSB0\0-b\x0019200\0read'
seed cli_options/watch '-f\0csv\0watch\0-i\x0060000\0-n\x003\0-o\0drift.csv'
seed cli_options/set '-a\x007\0set\0temperature-offset\0-0.25'
seed cli_options/find '-t\x00100\0find\0--bauds\x009600,2400\0--from\x003\0--to\x0020\0--all'
seed cli_options/calibrate 'calibrate\0--temperature\x0023.40\0--humidity\x0051.0\0--samples\x0010'
seed cli_options/watch-back-to-back '-a\x001-3\0watch\0-i\x000\0--name\0line1\0--prometheus\0l.prom'
seed cli_options/unpublish '-a\x001,7\0--mqtt\0mqtt://gw@broker\0--mqtt-prefix\0site\0unpublish'
seed cli_options/mark-down '-a\x001-5\0mark-down\0--prometheus\0/run/ht2207k/line1.prom'

# sim_frames: the frame gap (hundreds of us), then chunks: length, time since the one before
# (hundreds of us), bytes.
seed sim_frames/read-in-two '\x28\x04\x00\x01\x03\x00\x00\x04\x01\x00\x05\x85\xc9\x00\xff'
seed sim_frames/write-then-read '\x28\x08\x00\x01\x06\x0a\x00\x00\x64\x8b\xf9\x08\xff\x01\x03\x00\x00\x00\x05\x85\xc9'
seed sim_frames/address-read '\x28\x08\x00\xfa\x03\x00\x00\x00\x01\x91\x81'

# bus_framer: settings (baud index, latency index times 8), then batches: length, time since
# the one before (hundreds of us; 250 and up an idle check), bytes.
seed bus_framer/read-and-reply '\x02\x08\x00\x01\x03\x00\x00\x00\x05\x85\xc9\x0f\xc8\x01\x03\x0a\x09\xc4\x17\x70\x00\x0a\xff\xf6\x25\x80\xf4\x66'
seed bus_framer/batches-across '\x12\x05\x00\x01\x03\x00\x00\x00\x03\x05\x05\x85\xc9\x03\x10\x01\x03\x0a\x0c\x09\x09\xc4\x17\x70\x00\x0a\xff\xf6\x25\x80\xf4\x66'
seed bus_framer/write-echo-exception '\x02\x10\x00\x01\x06\x0a\x00\x00\x64\x8b\xf9\x01\x06\x0a\x00\x00\x64\x8b\xf9\x05\x64\x01\x83\x02\xc0\xf1'
seed bus_framer/flood-then-read '\x0a\x10\x00\xff\xff\xff\xff\xff\xff\xff\xff\x01\x03\xfa\x00\x01\x03\xfe\x00\x08\x00\x01\x03\x00\x00\x00\x05\x85\xc9'
seed bus_framer/cut-then-idle '\x02\x05\x00\x01\x03\x00\x00\x00\x00\xff\x03\x05\x85\xc9\x00'
