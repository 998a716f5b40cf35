#include "ui/SaveDialog.h"

std::vector<std::pair<std::string, std::string>> TSaveDialog::FilterEntries() const {
    std::vector<std::string> parts;
    for (std::size_t from = 0; !filter_.empty();) {
        const std::size_t bar = filter_.find('|', from);
        parts.push_back(filter_.substr(from, bar == std::string::npos ? bar : bar - from));
        if (bar == std::string::npos)
            break;
        from = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t i = 0; i < parts.size(); i += 2)
        entries.emplace_back(parts[i], i + 1 < parts.size() ? parts[i + 1] : std::string());
    return entries;
}

const PropertyTable& TSaveDialog::ClassProperties() {
    static const PropertyTable table(
        &TComponent::ClassProperties(),
        {Published<TSaveDialog>(
             "Filter", [](TSaveDialog& d, const LayoutValue& v) { d.SetFilter(v.AsString()); }),
         Published<TSaveDialog>("InitialDir", [](TSaveDialog& d, const LayoutValue& v) {
             d.SetInitialDir(v.AsString());
         })});
    return table;
}
