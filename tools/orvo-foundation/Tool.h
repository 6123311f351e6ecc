// Everything a command group's file needs: the command shape (Cli.h), signals, the library's
// reports, the library session, the value checks and the shared JSON forms.
#pragma once

#include "Cli.h"
#include "JsonForms.h"
#include "LibrarySession.h"
#include "Reports.h"
#include "Signals.h"
#include "ValueChecks.h"
