/*
 * Stores the shell registered with SetViewShell; GetViewShell returns null until then.
 */
#include "view/ViewShell.h"

namespace {
IViewShell* g_viewShell = nullptr;
}

void SetViewShell(IViewShell* shell) { g_viewShell = shell; }
IViewShell* GetViewShell() { return g_viewShell; }
