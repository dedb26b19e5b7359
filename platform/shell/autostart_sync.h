#pragma once
// The session starts the programs of <config>/autostart/*.desktop, not those
// of the registry's Run key: this makes one entry there for every text value
// of the current user's "SOFTWARE\Microsoft\Windows\CurrentVersion\Run" (the
// value's command as its Exec) and removes the entries it made whose value is
// gone. <config> is $XDG_CONFIG_HOME. An entry is named from the ASCII letters
// and digits of the value name ("VelorTesmo播放器" gives VelorTesmo.desktop).
namespace platform {

// 0, or the errno of the autostart folder that cannot be made or written.
long sync_autostart_entries();

}  // namespace platform
