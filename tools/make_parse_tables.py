#!/usr/bin/env python3
"""Makes the LALR(1) tables that baselib/parsing/parser.h interprets.

usage: make_parse_tables.py GRAMMAR OUTPUT_STEM      (writes OUTPUT_STEM.h and OUTPUT_STEM.cpp)

A grammar file holds, besides comment lines that start with "#":

  %grammar NAME PREFIX    the header declares PrefixToken, PrefixAction and prefix_grammar()
  %conflicts N            the number of shift/reduce conflicts expected; the shift wins
  %goal GOAL [FOLLOWER]   the input is accepted as soon as GOAL is reduced; where that needs a
                          look-ahead, it is any terminal that can start FOLLOWER
  %token NAME ENUMERATOR  a terminal; terminals are numbered from 1 in the order declared
  %keywords WORD...       terminals without an enumerator
  NONTERMINAL ::=         followed by one indented alternative a line: SYMBOL... [-> ACTION]

No alternative may be empty. Look-aheads follow DeRemer and Pennello (1982), whose "reads"
relation is then empty too.
"""
import sys
import textwrap
from collections import defaultdict
from pathlib import Path

SET_WORDS = 8


def fail(message):
    sys.exit(f"make_parse_tables: {message}")


class Grammar:
    """Symbols by number, and productions (left side, right side, action) numbered from 1."""

    def __init__(self, text):
        self.symbols = ["<empty>"]
        self.enumerators = {}
        self.conflicts = 0
        rules = []
        for line in text.splitlines():
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "%grammar":
                self.name, self.prefix = words[1:]
            elif words[0] == "%conflicts":
                self.conflicts = int(words[1])
            elif words[0] == "%goal":
                goal = words[1:]
            elif words[0] == "%token":
                self.enumerators[words[2]] = len(self.symbols)
                self.symbols.append(words[1])
            elif words[0] == "%keywords":
                self.symbols += words[1:]
            elif words[1:] == ["::="]:
                left = words[0]
            elif words[-2:-1] == ["->"]:
                rules.append((left, words[:-2], words[-1]))
            else:
                rules.append((left, words, "none"))

        self.terminals = len(self.symbols) - 1
        if self.terminals >= 32 * SET_WORDS:
            fail("too many terminals")
        self.symbols += dict.fromkeys(left for left, _, _ in rules)
        self.actions = list(dict.fromkeys(["none"] + [action for _, _, action in rules]))
        number = {name: i for i, name in enumerate(self.symbols)}
        self.goal, *self.followers = (number[name] for name in goal)
        # Production 0 stands for acceptance.
        self.productions = [(0, (self.goal,), 0)]
        self.alternatives = defaultdict(list)
        for left, right, action in rules:
            if not right or any(name not in number for name in right):
                fail(f"empty alternative or unknown symbol in {left} ::= {' '.join(right)}")
            self.alternatives[number[left]].append(len(self.productions))
            self.productions.append(
                (number[left], tuple(number[name] for name in right), self.actions.index(action)))

    def right(self, production):
        return self.productions[production][1]

    def starters(self, symbols):
        """The given symbols and all that can stand first in one of them."""
        found, work = set(symbols), list(symbols)
        while work:
            for production in self.alternatives[work.pop()]:
                first = self.right(production)[0]
                if first not in found:
                    found.add(first)
                    work.append(first)
        return found

    def terminals_of(self, symbols):
        return {symbol for symbol in symbols if symbol <= self.terminals}


def lr0_states(grammar):
    """Returns the kernels, as tuples of (production, dot), and each state's transitions."""
    kernels, moves = [((0, 0),)], []
    number = {kernels[0]: 0}
    for kernel in kernels:
        expected = [grammar.right(p)[dot] for p, dot in kernel if dot < len(grammar.right(p))]
        closure = [(p, 0) for s in grammar.starters(expected) for p in grammar.alternatives[s]]
        targets = defaultdict(list)
        for production, dot in list(kernel) + closure:
            if dot < len(grammar.right(production)):
                targets[grammar.right(production)[dot]].append((production, dot + 1))
        moves.append({})
        for symbol in sorted(targets):
            target = tuple(sorted(targets[symbol]))
            if target not in number:
                number[target] = len(kernels)
                kernels.append(target)
            moves[-1][symbol] = number[target]
    return kernels, moves


def lookaheads(grammar, moves):
    """Maps (state, completed production) to the terminals that may follow."""
    follow = {(state, symbol): grammar.terminals_of(moves[target])
              for state, move in enumerate(moves)
              for symbol, target in move.items() if symbol > grammar.terminals}
    follow[0, grammar.goal] |= grammar.terminals_of(grammar.starters(grammar.followers))
    heirs, lookback = defaultdict(list), defaultdict(list)
    for transition in follow:
        for production in grammar.alternatives[transition[1]]:
            state = transition[0]
            for symbol in grammar.right(production):
                last, state = (state, symbol), moves[state][symbol]
            if last in follow:
                heirs[transition].append(last)
            lookback[state, production].append(transition)
    work = list(follow)
    while work:
        transition = work.pop()
        for heir in heirs[transition]:
            if not follow[transition] <= follow[heir]:
                follow[heir] |= follow[transition]
                work.append(heir)
    return {item: frozenset().union(*(follow[t] for t in transitions))
            for item, transitions in lookback.items()}


def folded_tables(grammar):
    """Folds every state that can only reduce into the entries that lead to it."""
    kernels, moves = lr0_states(grammar)
    follow = lookaheads(grammar, moves)
    completed = [[p for p, dot in kernel if dot == len(grammar.right(p))] for kernel in kernels]
    for productions in completed:
        if len(productions) > 1:
            names = ", ".join(grammar.symbols[grammar.productions[p][0]] for p in productions)
            fail(f"one state reduces to more than one of {names}")
    kept = [state for state, move in enumerate(moves) if move]
    number = {state: i for i, state in enumerate(kept, 1)}

    states, entries, sets, conflicts = [(0, 0, 0, 0, 0)], [], {frozenset(): 0}, 0
    for state in kept:
        reduces = [(s, completed[t][0]) for s, t in moves[state].items() if t not in number]
        shifts = [(s, number[t]) for s, t in moves[state].items() if t in number]
        default = completed[state][0] if completed[state] else 0
        allowed = follow[state, default] if default else frozenset()
        conflicts += len(allowed & moves[state].keys())
        states.append((len(reduces) + len(shifts), len(reduces),
                       sets.setdefault(allowed, len(sets)), default, len(entries)))
        entries += reduces + shifts
    if conflicts != grammar.conflicts:
        fail(f"{conflicts} shift/reduce conflicts, {grammar.conflicts} expected")
    return states, entries, list(sets)


def set_words(terminals):
    words = [0] * SET_WORDS
    for terminal in terminals:
        words[terminal // 32] |= 1 << (31 - terminal % 32)
    return words


def braces(values):
    return "{" + ",".join(map(str, values)) + "}"


def block(head, values):
    lines = textwrap.wrap(", ".join(map(str, values)), 96, break_long_words=False,
                          break_on_hyphens=False)
    return head + " {\n    " + "\n    ".join(lines) + "};\n"


def main(source, stem):
    grammar = Grammar(source.read_text())
    states, entries, sets = folded_tables(grammar)
    kind, function = grammar.prefix.capitalize(), f"{grammar.prefix}_grammar"
    banner = f"// Generated from {source.name}; do not edit.\n"
    header = [
        banner + '#pragma once\n\n#include "baselib/parsing/parser.h"\n\nnamespace quorvex {\n',
        block(f"enum class {kind}Token", (f"{n}={i}" for n, i in grammar.enumerators.items())),
        block(f"enum class {kind}Action", grammar.actions),
        f"const GrammarTables& {function}();\n\n}}  // namespace quorvex\n"]
    arrays = [
        ("const char*", "kSymbols", (f'"{name}"' for name in grammar.symbols)),
        ("const char*", "kActions", (f'"{name}"' for name in grammar.actions)),
        ("GrammarTables::Production", "kProductions",
         (braces((action, len(right), left)) for left, right, action in grammar.productions)),
        ("GrammarTables::State", "kStates", map(braces, states)),
        ("std::uint16_t", "kEntrySymbols", (symbol for symbol, _ in entries)),
        ("std::uint16_t", "kEntryTargets", (target for _, target in entries)),
        ("GrammarTables::TerminalSet", "kSets", (braces(set_words(s)) for s in sets))]
    fields = ", ".join([f'"{grammar.name}"', str(grammar.terminals)] + [a[1] for a in arrays])
    body = [
        banner + f'#include "{stem.name}.h"\n\nnamespace quorvex {{\nnamespace {{\n',
        *(block(f"constexpr {cell} {name}[] =", values) for cell, name, values in arrays),
        f"constexpr GrammarTables kTables{{{fields}}};\n\n}}  // namespace\n",
        f"const GrammarTables& {function}() {{ return kTables; }}\n\n}}  // namespace quorvex\n"]
    stem.parent.mkdir(parents=True, exist_ok=True)
    stem.with_suffix(".h").write_text("\n".join(header))
    stem.with_suffix(".cpp").write_text("\n".join(body))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(Path(sys.argv[1]), Path(sys.argv[2]))
