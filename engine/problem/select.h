// The meaning of the items of a SELECT section. Names are in upper case; an unknown name, or one
// that the section does not take, is a script error at `where`.
#pragma once

#include <string>

#include "baselib/runtime/text_loc.h"
#include "baselib/vectors/load_vector.h"
#include "engine/problem/controls.h"

namespace quorvex {

struct PDEData;

enum class SelectMode { script = 1, initial = 2 };

/// Solver controls take effect not when they are read but when the run applies these lists, so that
/// the initial equations can have values of their own. The stores go to the members of the
/// problem's `controls`, which outlive the lists.
struct DeferredSelects {
  LoadVector select_script;
  LoadVector select_initial;
  LoadVector select_restore;  ///< the values that those two replace

  /// The script's settings on top of the defaults.
  void apply_script() const;
  void apply_initial() const;
};

/// NAME = number. ERRLIM, XERRLIM and TERRLIM are not among them: the parser makes them
/// definitions.
void select_number(PDEData& problem, SelectMode mode, const std::string& name, double value,
                   const TextLoc& where);
/// NAME, NAME = ON or NAME = OFF. Both forms of USEVOLJ only raise `controls.usevolj`.
void select_flag(PDEData& problem, SelectMode mode, const std::string& name, bool on,
                 const TextLoc& where);
/// FONT = "name"; an unknown font changes nothing.
void namedfont(PlotControls& controls, const std::string& font);
/// ALIAS(X), (Y), (Z) or (T); another name changes nothing.
void select_alias(PlotControls& controls, const std::string& axis, std::string text);
/// An item of DEBUG(...); a bare name has level 1.
void select_debug(PDEData& problem, const std::string& name, int level, const TextLoc& where);
/// An item of PRINT(...); an unknown one is only logged.
void select_print(PDEData& problem, const std::string& name);

/// Gives a batch slave the controls that it inherits from the script that lists it.
void batch_presets(Controls& controls, const Controls& master);

}  // namespace quorvex
