#pragma once
// Stored layouts. A layout is text compiled into the executable as a resource
// named after its root class (RCDATA "TFORM1" for TForm1). It reads like this:
//
//   object Form1: TForm1
//     Left = 192
//     Caption = 'Quorl Dezadur'        // strings in single quotes, '' is a quote
//     BorderIcons = [biSystemMenu, biMinimize]
//     Lines = (
//       'first line'
//       'second line')
//     object Button2: TButton
//       OnClick = Button2Click          // a handler published by the root
//     end
//   end
//
// The reader creates each child by class name through the registry below, owned
// by the root and parented to the object it is nested in, stores it in the
// root's field of the same name, and assigns each property by its published
// name. A property a layout omits keeps its constructor value. An unknown
// class, a child whose class does not fit the root's field of its name, an
// unknown property or a bad value is an ELayoutError that names the layout,
// the line and the name. Components created here are Loading() until the
// whole layout has been read; then each gets Loaded(). The text's tokens
// come from the layout lexer (LayoutLexer.h); the reader here builds.

#include "ui/Component.h"

#include <functional>
#include <string>
#include <string_view>

using ComponentFactory = std::function<TComponent*(TComponent* owner)>;

// Makes a class known to the reader. Registering a name again replaces it.
void RegisterComponentClass(std::string className, ComponentFactory factory);
template <class T> void RegisterComponentClass() {
    RegisterComponentClass(T::StaticClassName(),
                           [](TComponent* owner) -> TComponent* { return new T(owner); });
}

// Reads a layout's text into an existing root component. layoutName is only
// used in error messages.
void ReadLayout(TComponent& root, std::string_view layoutName, std::string_view text);

// Reads the layout resource named after the root's class; a missing resource is
// EResNotFound "Resource <class> not found".
void ReadLayoutResource(TComponent& root);
