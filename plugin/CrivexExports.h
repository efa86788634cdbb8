#pragma once

// The boundary between the host and the plug-in library libcrivex.so: the six functions the
// library exports and the two the host executable may export for it. Plain C functions; a
// host loads the library with dlopen and looks the entries up by name.
//
// Texts passed in are UTF-8 and may be null (the empty text). Text results are NUL-terminated
// UTF-16 strings allocated with malloc and stored in the slot the caller passes; the slot must
// hold nullptr or an earlier result (which is reallocated), and the caller frees the result
// with free(). The parent window is the host's QWidget*, passed as an opaque pointer. Every
// call runs on the host's user-interface thread, and no C++ exception ever leaves one.

#include <cstdint>

#define CRIVEX_EXPORT __attribute__((visibility("default")))

extern "C" {

// Menu text of the plug-in: "Análise".
CRIVEX_EXPORT void Description(char16_t **text);
// Menu category of the plug-in: "Força de Vendas".
CRIVEX_EXPORT void Category(char16_t **text);
// Index of the plug-in's icon in the host's icon list.
CRIVEX_EXPORT std::int32_t SelectIcon(void);
// Index of the category's icon in the host's icon list.
CRIVEX_EXPORT std::int32_t CategoryIcon(void);
// The host resized its window: the plug-in window fills it again. Nothing before CallProc.
CRIVEX_EXPORT void NewPosition(void);
// Opens the plug-in window inside parentWindow (a QWidget*). pluginId comes back through the
// host's SetLibOpen and ResetLibOpen. reserved and reservedText are ignored.
CRIVEX_EXPORT void CallProc(const char *caption, void *parentWindow, std::int32_t pluginId,
                            std::int32_t reserved, const char *database, const char *userName,
                            const char *password, const char *reservedText);

typedef void (*CrivexTextFunction)(char16_t **text);
typedef std::int32_t (*CrivexIconFunction)(void);
typedef void (*CrivexNewPositionFunction)(void);
typedef void (*CrivexCallProcFunction)(const char *caption, void *parentWindow,
                                       std::int32_t pluginId, std::int32_t reserved,
                                       const char *database, const char *userName,
                                       const char *password, const char *reservedText);

// What the host executable may export (looked up in the running executable; a host without
// them is simply not told): the plug-in window opened, and closed.
typedef void (*CrivexHostNotification)(std::int32_t pluginId);

} // extern "C"
