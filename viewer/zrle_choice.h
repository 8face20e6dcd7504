// Where ZRLE goes in the encoding list: first on connections to another machine (Auto), first
// on every connection (Always), or nowhere (Never). A type of its own, so that the preferences
// can read the setting without the engine's globals.
#pragma once

enum class ZrleChoice { Auto, Always, Never };
