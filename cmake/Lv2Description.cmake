# Mends the LV2 description the framework's helper writes into the bundle, run after it:
#   cmake -DBUNDLE=<folder of the .lv2 bundle> -DPLUGIN_URI=<the plug-in's URI> -P Lv2Description.cmake
# Each mend names the exact text it replaces and stops the build when that text is not there, so
# that a framework writing something else is noticed rather than passed over.

function(mend file old new)
  file(READ "${BUNDLE}/${file}" text)
  string(FIND "${text}" "${old}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${BUNDLE}/${file} no longer holds the text this mend is for:\n${old}")
  endif()
  string(REPLACE "${old}" "${new}" text "${text}")
  file(WRITE "${BUNDLE}/${file}" "${text}")
endfunction()

# doap:maintainer and doap:release describe a doap:Project; the plug-in is one.
mend(dsp.ttl "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , doap:Project ;\n")

# lv2:portProperty belongs to ports. On the Spin Down parameter it said "switch", which Ardour
# does not read there (its generic controls take the parameter's range and scale points, which
# stay); the validator refuses it.
mend(dsp.ttl "\tlv2:maximum 1\t ;\n\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n" "\tlv2:maximum 1 ;\n")

# ui:noUserResize is a feature the editor declares (it stays among the optional features), not
# data the editor hands out.
mend(ui.ttl "\t\tui:noUserResize ,\n\t\tui:resize ;\n" "\t\tui:resize ;\n")

# opts:interface is data the editor hands out (it stays in lv2:extensionData), not a feature the
# host provides.
mend(ui.ttl "\t\topts:interface ,\n\t\topts:options ;\n" "\t\topts:options ;\n")

# The presets' state names the program it restores by this key, which hosts look up.
file(APPEND "${BUNDLE}/manifest.ttl" "
<${PLUGIN_URI}:Program>
\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;
\trdfs:label \"Program\" ;
\trdfs:comment \"The index of the program a preset restores.\" .
")
