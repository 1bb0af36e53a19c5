# Brumlet nushell hook: tells the recorder where each command starts and ends.
#
# Appended as one text to $env.config.hooks.pre_prompt by the start-up lines
# of a wrapped shell (the output of `brumlet-shell hook nushell`). It runs
# once: its first act removes every pre-prompt text that begins with this
# comment. Without BRUMLET_NONCE it installs nothing. Around every command it
# prints a private OSC 7717 marker:
#   ESC ] 7717;bm;<nonce>;start;<command>;<directory>;<seq> BEL
#   ESC ] 7717;bm;<nonce>;end;<status>;<directory> BEL
# Text fields are "~" and the text with \\ \x3b \x07 \x1b \x0a \x0d \x09
# escapes, or plain Base64 when another control character remains.
#
# State lives in the record $env.BRUMLET_NU, which nushell never passes to the
# programs it starts (only text values reach them).

$env.config.hooks.pre_prompt = (
  $env.config.hooks.pre_prompt? | default [] | _brumlet_as_list
  | where {|hook| not (($hook | describe) == 'string' and ($hook | str starts-with '# Brumlet nushell')) }
)

# A hook slot holds one hook or a list of them.
def _brumlet_as_list []: any -> list<any> {
  let value = $in
  if ($value | describe | str starts-with 'list') { $value } else { [$value] }
}

# Encodes one marker field.
def _brumlet_field [text: string]: nothing -> string {
  let escaped = (
    $text
    | str replace --all '\' '\\'
    | str replace --all ';' '\x3b'
    | str replace --all (char bel) '\x07'
    | str replace --all "\e" '\x1b'
    | str replace --all (char nl) '\x0a'
    | str replace --all (char cr) '\x0d'
    | str replace --all (char tab) '\x09'
  )
  # Controls, DEL and the C1 controls (which some terminals act on).
  if ($escaped =~ '[\x00-\x1f\x7f-\x9f]') {
    $text | encode base64
  } else {
    '~' + $escaped
  }
}

# The directory field: the working directory, or host:directory on a shell
# reached through bmssh.
def _brumlet_dir_field []: nothing -> string {
  let remote = $env.BRUMLET_NU.remote
  if ($remote | is-empty) { _brumlet_field $env.PWD } else { _brumlet_field ($remote + ':' + $env.PWD) }
}

def --env _brumlet_preexec [] {
  let line = (commandline)
  # The saved-commands key runs its own command through the line editor; and
  # nushell runs this hook even for an empty line, which is no command.
  if ($line | str starts-with '_brumlet_') or ($line | str trim | is-empty) { return }
  let cmd = if ($line | str length --grapheme-clusters) > 8192 {
    ($line | str substring --grapheme-clusters 0..<8192) + '…'
  } else {
    $line
  }
  let seq = $env.BRUMLET_NU.seq + 1
  $env.BRUMLET_NU = ($env.BRUMLET_NU | merge {running: true, seq: $seq})
  $env.BRUMLET_CMD_SEQ = ($seq | into string)
  let head = "\e" + ']7717;bm;' + $env.BRUMLET_NU.nonce + ';start;' + (_brumlet_field $cmd) + ';' + (_brumlet_dir_field)
  if ($env.BRUMLET_NU.remote | is-empty) {
    print --no-newline ($head + ';' + ($seq | into string) + (char bel))
  } else {
    print --no-newline ($head + (char bel))
  }
}

def --env _brumlet_precmd [] {
  let status = ($env.LAST_EXIT_CODE? | default 0)
  if not $env.BRUMLET_NU.running { return }
  $env.BRUMLET_NU = ($env.BRUMLET_NU | merge {running: false})
  print --no-newline ("\e" + ']7717;bm;' + $env.BRUMLET_NU.nonce + ';end;' + ($status | into string) + ';' + (_brumlet_dir_field) + (char bel))
}

# ssh, recording the remote shell here. Wrapped, so that ssh's own flags
# (-p 2222) pass through instead of being refused as flags of bmssh.
def --wrapped bmssh [...args: string] {
  let remote = 'BRUMLET=1 BRUMLET_NONCE=' + $env.BRUMLET_NU.nonce + ' BRUMLET_REMOTE=$(hostname -s 2>/dev/null || hostname) exec ${SHELL:-/bin/sh} -li'
  ^ssh -t ...$args $remote
}

def _brumlet_saved_widget [] {
  let bm = ($env.BRUMLET_NU.bm? | default 'bm')
  let result = (^$bm saved --pick -- (commandline) | complete)
  if $result.exit_code == 0 {
    let picked = ($result.stdout | str replace --regex '\n+$' '')
    if ($picked | is-not-empty) {
      commandline edit --replace $picked
      commandline set-cursor --end
    }
  } else if $result.exit_code != 1 {
    print --stderr --no-newline $result.stderr
  }
}

def --env _brumlet_saved_bind [] {
  let key = ($env.BRUMLET_SAVED_KEY? | default '' | if ($in | is-empty) { 'ctrl-g' } else { $in })
  let others = ($env.config.keybindings? | default [] | where {|b| ($b.name? | default '') != 'brumlet_saved' })
  let letter = ($key | str replace --regex '^ctrl-' '')
  let taken = if ($key =~ '^ctrl-[a-z]$') {
    $others | where {|b|
      (($b.modifier? | default '' | into string) =~ '(?i)^control$'
        and ($b.keycode? | default '' | into string) =~ ('(?i)^char_' + $letter + '$'))
    }
  } else { [] }
  let active = if $key == 'none' {
    'none'
  } else if not ($key =~ '^ctrl-[a-z]$') {
    'none (BRUMLET_SAVED_KEY=' + $key + ' is not ctrl-<letter> or none)'
  } else if $letter in [c d h i j m q s z] {
    'none (' + $key + " is the terminal's own key)"
  } else if ($taken | is-not-empty) {
    let name = ($taken | first | get name? | default 'a keybinding of your own')
    'none (' + $key + ' is already bound to ' + ($name | into string) + ' in $env.config.keybindings)'
  } else {
    ''
  }
  $env.config.keybindings = $others
  if ($active | is-empty) {
    try {
      $env.config.keybindings = ($others | append {
        name: brumlet_saved
        modifier: control
        keycode: ('char_' + $letter)
        mode: [emacs vi_insert vi_normal]
        event: {send: executehostcommand, cmd: '_brumlet_saved_widget'}
      })
      $env.BRUMLET_SAVED_KEY_ACTIVE = $key
    } catch {
      $env.BRUMLET_SAVED_KEY_ACTIVE = 'none (could not bind ' + $key + ')'
    }
  } else {
    $env.BRUMLET_SAVED_KEY_ACTIVE = $active
  }
}

if 'BRUMLET_NONCE' in $env {
  let nonce = $env.BRUMLET_NONCE
  hide-env BRUMLET_NONCE
  hide-env --ignore-errors BRUMLET_LOGIN
  if 'BRUMLET_NU' not-in $env {
    $env.BRUMLET_NU = {
      nonce: $nonce
      running: false
      seq: 0
      remote: ($env.BRUMLET_REMOTE? | default '')
      preexec: null
      precmd: null
    }
  }
  # A second load (the configuration read again) replaces the hooks it
  # installed before instead of adding a second pair.
  let start = {|| _brumlet_preexec }
  let end = {|| _brumlet_precmd }
  let old = $env.BRUMLET_NU
  let same = {|hook, installed|
    ($installed != null and ($hook | describe) == 'closure' and (view source $hook) == (view source $installed))
  }
  $env.config.hooks.pre_execution = (
    $env.config.hooks.pre_execution? | default [] | _brumlet_as_list
    | where {|h| not (do $same $h $old.preexec) } | append $start
  )
  $env.config.hooks.pre_prompt = (
    $env.config.hooks.pre_prompt? | default [] | _brumlet_as_list
    | where {|h| not (do $same $h $old.precmd) } | append $end
  )
  $env.BRUMLET_NU = ($env.BRUMLET_NU | merge {preexec: $start, precmd: $end})
  _brumlet_saved_bind
  if 'BRUMLET_REEXEC' in $env {
    print --no-newline ("\e" + ']7717;bm;' + $env.BRUMLET_NU.nonce + ';end;0' + (char bel))
    hide-env BRUMLET_REEXEC
    $env.BRUMLET_NU = ($env.BRUMLET_NU | merge {running: false})
    # The session goes on, so does its count: bm finds this terminal's
    # previous command by it, across the exec.
    let last = ($env.BRUMLET_CMD_SEQ? | default '' | into string)
    if ($last =~ '^[0-9]{1,18}$') {
      $env.BRUMLET_NU = ($env.BRUMLET_NU | merge {seq: ($last | into int)})
    }
  }
}
