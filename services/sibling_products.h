#pragma once
// What the player reads of the maker's other programs from the current user's
// registry.
#include <string>

// "Software\Velor\VelorClient\" value "Path": the desktop client's install
// folder; empty when absent.
std::wstring read_client_install_path();

// "Software\Velor\eZoAcc\" value "version": the download accelerator's
// version text; empty when absent.
std::wstring read_accelerator_version();
