#pragma once
// Makes the waits of the service-mode operations dispatch the window's events while they
// sleep, instead of blocking the window.
void InstallEventLoopWait();
