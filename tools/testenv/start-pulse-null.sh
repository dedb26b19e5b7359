#!/bin/sh
# usage: eval "$(start-pulse-null.sh <folder>)"
# A private PulseAudio server with one null sink "nullsink"; record what was
# played from "nullsink.monitor".
set -eu
PA_DIR=${1:?usage: start-pulse-null.sh <folder>}
mkdir -p "$PA_DIR/run" "$PA_DIR/home"; chmod 700 "$PA_DIR/run"
export XDG_RUNTIME_DIR="$PA_DIR/run" HOME="$PA_DIR/home"
export PULSE_SERVER="unix:$PA_DIR/native"
pulseaudio --daemonize=yes --system=false --exit-idle-time=-1 --disallow-exit=yes -n \
  --use-pid-file=yes --log-target="file:$PA_DIR/pulse.log" --log-level=info \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$PA_DIR/native" \
  --load="module-null-sink sink_name=nullsink rate=48000 channels=2 sink_properties=device.description=NullSink" \
  </dev/null >/dev/null 2>&1
i=0
until pactl info >/dev/null 2>&1; do
  i=$((i+1)); [ "$i" -gt 50 ] && { cat "$PA_DIR/pulse.log" >&2; exit 1; }; sleep 0.1
done
pactl set-default-sink nullsink
# Keep-alive: an idle null sink stalls the first real stream for up to two seconds.
nohup pacat --playback --latency-msec=20 --rate=48000 --channels=2 --format=s16le /dev/zero \
  </dev/null >/dev/null 2>&1 &
echo $! > "$PA_DIR/keepalive.pid"
echo "export PULSE_SERVER=$PULSE_SERVER"
