#pragma once
// A save-file dialog component, configured from a layout: its filter
// ("description|pattern|description|pattern...") and its initial folder.
// Nothing in the program opens it, so it offers no way to; it only carries
// its settings.

#include "ui/Component.h"

#include <string>
#include <utility>
#include <vector>

class TSaveDialog : public TComponent {
  public:
    QD_CLASS_NAME(TSaveDialog)
    using TComponent::TComponent;

    const std::string& Filter() const noexcept { return filter_; }
    void SetFilter(const std::string& filter) { filter_ = filter; }
    const std::string& InitialDir() const noexcept { return initialDir_; }
    void SetInitialDir(const std::string& folder) { initialDir_ = folder; }

    // The filter's entries as (description, pattern) pairs; a description
    // without a pattern gets an empty one.
    std::vector<std::pair<std::string, std::string>> FilterEntries() const;

    static const PropertyTable& ClassProperties();
    const PropertyTable& Properties() const override { return ClassProperties(); }

  private:
    std::string filter_;
    std::string initialDir_;
};
